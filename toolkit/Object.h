// The root of the toolkit's object model.
//
// Everything the display context holds (controls, the note table and its
// entries) derives from Object, so one keyed table can hold them all and a
// holder can turn an entry back into its own type with a static_cast.
#pragma once

namespace toolkit {

class Object {
public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object() = default;
};

}  // namespace toolkit
