// The block gatherer alone: fragments of any size in, blocks of one size
// out, holes heard as silence and the leading silence of a stream dropped.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/unit/live/BlockGatherer.h"

namespace {

using live_backend::BlockGatherer;
using live_backend::BlockView;

// Zeros and Hole both stand for silence but reach the gatherer differently: Zeros as a real buffer
// of 0.0f, Hole as a null pointer with a length. Sound samples are never zero, so they can't be
// mistaken for either.
enum class Kind { Sound, Zeros, Hole };

struct Fragment {
    Kind kind;
    // Counted in interleaved samples, not frames, so a fragment may end inside a frame: 3 samples
    // on two channels are one and a half frames.
    std::size_t samples;
};

// Every block the gatherer handed over, copied out interleaved.
struct Collected {
    std::vector<std::vector<float>> blocks;
    uint32_t badViews = 0;  // blocks whose view does not describe interleaved frames

    // Static, with the collector passed through the context pointer, so that it can be handed to
    // append as a plain function.
    static void take(void* context, const BlockView& block) {
        auto* self = static_cast<Collected*>(context);
        // The copy below reads one contiguous run, which is only right when channels lie one
        // sample apart and frames one channel count apart. A mismatch is counted here and checked
        // by the test afterwards.
        if (block.channelStride != 1 || block.frameStride != block.channels || block.status != noErr) {
            ++self->badViews;
        }
        self->blocks.emplace_back(block.samples, block.samples + std::size_t{block.frames} * block.channels);
    }

    std::vector<float> joined() const {
        std::vector<float> all;
        for (const auto& block : blocks) {
            all.insert(all.end(), block.begin(), block.end());
        }
        return all;
    }
};

// Feeds `fragments` (sound samples are 1, 2, 3, ... in stream order) and
// returns what the stream held, holes as zeros.
std::vector<float> feed(BlockGatherer& gatherer, const std::vector<Fragment>& fragments, Collected& out) {
    std::vector<float> stream;
    // The count starts at 1 again on each call, so a sample left over from an earlier feed would
    // show up as a wrong value in the next block.
    float next = 1.0f;
    for (const Fragment& fragment : fragments) {
        std::vector<float> samples(fragment.samples, 0.0f);
        if (fragment.kind == Kind::Sound) {
            for (float& sample : samples) {
                sample = next++;
            }
        }
        // A hole still passes its length, and its untouched zeros go into the stream below, so
        // expected blocks show silence there.
        gatherer.append(fragment.kind == Kind::Hole ? nullptr : samples.data(), samples.size(), &Collected::take, &out);
        stream.insert(stream.end(), samples.begin(), samples.end());
    }
    return stream;
}

TEST(BlockGatherer, CutsAnyFragmentsIntoWholeBlocks) {
    constexpr std::size_t kLimit = std::size_t{BlockGatherer::kLeadingSilenceFrames};
    struct Case {
        const char* name;
        uint32_t channels;
        uint32_t frames;
        std::vector<Fragment> fragments;
        // Whole blocks only: 5 + 7 + 9 = 21 samples in blocks of 8 give 2, and the last 5 stay in
        // the gatherer.
        std::size_t blocks;          // handed over
        // Always whole frames: after 3 zeros on two channels only 2 are dropped, because the third
        // shares its frame with the first sound sample.
        std::size_t leadingDropped;  // samples dropped from the front as silence
    };
    // In the limit cases the silence beyond the limit must be delivered. Mono: kLimit + 4096 zeros
    // and 4096 sound samples, less kLimit, leave 8192, two blocks of which the first is silent.
    // Stereo: 2 + 8190 samples remain, exactly one block of 4096 frames.
    const Case cases[] = {
        {"exact multiples of a block", 2, 4, {{Kind::Sound, 8}, {Kind::Sound, 16}}, 3, 0},
        {"fragments straddling blocks", 2, 4, {{Kind::Sound, 5}, {Kind::Sound, 7}, {Kind::Sound, 9}}, 2, 0},
        {"odd sizes, ending inside a frame",
         2,
         3,
         {{Kind::Sound, 3}, {Kind::Sound, 1}, {Kind::Sound, 5}, {Kind::Sound, 3}},
         2,
         0},
        {"one fragment of many blocks", 1, 4, {{Kind::Sound, 13}}, 3, 0},
        {"a hole inside a block and across one", 1, 4, {{Kind::Sound, 3}, {Kind::Hole, 6}, {Kind::Sound, 3}}, 3, 0},
        {"silence after sound is kept", 1, 4, {{Kind::Sound, 2}, {Kind::Zeros, 6}}, 2, 0},
        {"leading silence is dropped", 2, 4, {{Kind::Zeros, 6}, {Kind::Sound, 8}}, 1, 6},
        {"sound starting inside a frame keeps the frame whole", 2, 4, {{Kind::Zeros, 3}, {Kind::Sound, 7}}, 1, 2},
        {"a leading hole and zeros over fragments", 2, 4, {{Kind::Hole, 4}, {Kind::Zeros, 3}, {Kind::Sound, 10}}, 1, 6},
        {"no more than the limit is dropped", 1, 4096, {{Kind::Zeros, kLimit + 4096}, {Kind::Sound, 4096}}, 2, kLimit},
        {"a stereo limit is counted in frames",
         2,
         4096,
         {{Kind::Zeros, 2 * kLimit + 2}, {Kind::Sound, 8190}},
         1,
         2 * kLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockGatherer gatherer;
        gatherer.configure(c.channels, c.frames);
        Collected out;
        const std::vector<float> stream = feed(gatherer, c.fragments, out);
        EXPECT_EQ(out.badViews, 0u);
        ASSERT_EQ(out.blocks.size(), c.blocks);
        const std::vector<float> delivered = out.joined();
        // Keeps the iterators below inside the stream if too much was delivered.
        ASSERT_LE(c.leadingDropped + delivered.size(), stream.size());
        const std::vector<float> expected(
            stream.begin() + static_cast<std::ptrdiff_t>(c.leadingDropped),
            stream.begin() + static_cast<std::ptrdiff_t>(c.leadingDropped + delivered.size()));
        EXPECT_EQ(delivered, expected);
    }
}

TEST(BlockGatherer, ARestartOrANewLayoutDropsThePartBlockAndTheLeadingSilenceAgain) {
    BlockGatherer gatherer;
    gatherer.configure(2, 4);
    Collected out;
    // Five of the eight samples a block needs, so nothing is handed over yet.
    feed(gatherer, {{Kind::Sound, 5}}, out);
    EXPECT_TRUE(out.blocks.empty());

    // A new stream: its own first block, its own leading silence dropped.
    gatherer.restart();
    // Had the five old samples survived the restart, they would lead this block. The two zeros are
    // one whole stereo frame and are dropped.
    const std::vector<float> second = feed(gatherer, {{Kind::Zeros, 2}, {Kind::Sound, 8}}, out);
    ASSERT_EQ(out.blocks.size(), 1u);
    EXPECT_EQ(out.blocks[0], std::vector<float>(second.begin() + 2, second.end()));

    // Another layout: one channel, three frames a block.
    gatherer.configure(1, 3);
    EXPECT_EQ(gatherer.channels(), 1u);
    EXPECT_EQ(gatherer.frames(), 3u);
    feed(gatherer, {{Kind::Sound, 1}}, out);
    // The layout is unchanged, yet the single gathered sample must go. If it stayed, the first
    // block would be 1, 0, 1 instead of 1, 2, 3.
    gatherer.configure(1, 3);
    const std::vector<float> third = feed(gatherer, {{Kind::Zeros, 1}, {Kind::Sound, 6}}, out);
    ASSERT_EQ(out.blocks.size(), 3u);
    EXPECT_EQ(out.blocks[1], std::vector<float>(third.begin() + 1, third.begin() + 4));
    EXPECT_EQ(out.blocks[2], std::vector<float>(third.begin() + 4, third.end()));
}

TEST(BlockGatherer, AFailedBlockIsTheOneBeingGathered) {
    BlockGatherer gatherer;
    gatherer.configure(2, 4);
    Collected out;
    feed(gatherer, {{Kind::Sound, 3}}, out);
    // Only 3 of 8 samples are in, but the view still describes the full block of 4 frames, with
    // the gathered samples at its front.
    const BlockView failed = gatherer.current(kAudioUnitErr_StreamBroken);
    EXPECT_EQ(failed.status, kAudioUnitErr_StreamBroken);
    EXPECT_EQ(failed.frames, 4u);
    EXPECT_EQ(failed.channels, 2u);
    EXPECT_EQ(failed.samples[0], 1.0f);
    EXPECT_EQ(failed.samples[2], 3.0f);
}

}  // namespace
