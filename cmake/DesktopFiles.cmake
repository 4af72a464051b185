# The menu entries and the AppStream data, in every language of po/LINGUAS.
#
# The English texts live in the templates app/desktop/*.desktop.in and
# *.metainfo.xml.in; each language's translations in po/<lang>.po, made from
# the template po/fretlume.pot. At build time msgfmt merges them: the
# entries get GenericName[xx], Comment[xx] and Keywords[xx], the AppStream
# data summary and description paragraphs with xml:lang="xx". The names
# (Fretlume, FretlumeClassic) are never translated.
#
# The build also extracts a fresh template (desktop/fretlume.pot in the
# build folder) with xgettext; the package.desktop_l10n test fails when it
# differs from po/fretlume.pot, and the target fretlume_update_pot copies
# it there after a change to an English text.
#
#   fretlume_desktop_files(PROGRAMS ...)   from app/CMakeLists.txt
find_program(FRETLUME_MSGFMT msgfmt)
find_program(FRETLUME_XGETTEXT xgettext)
if(NOT FRETLUME_MSGFMT OR NOT FRETLUME_XGETTEXT)
  message(FATAL_ERROR "msgfmt and xgettext are missing: install gettext (scripts/setup.sh installs it)")
endif()

# The desktop entry keys a translator sees; Name stays as it is. (msgfmt
# translates the keys it knows, Name among them, but the template has no
# message for it.)
set(FRETLUME_DESKTOP_KEYWORDS -k -kGenericName -kComment -kKeywords)

function(fretlume_desktop_files)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "PROGRAMS")
  include(GNUInstallDirs)
  set(po_dir ${PROJECT_SOURCE_DIR}/po)
  set(templates_dir ${PROJECT_SOURCE_DIR}/app/desktop)
  set(out ${CMAKE_BINARY_DIR}/desktop)
  file(MAKE_DIRECTORY ${out})

  # po/LINGUAS: language codes, one or more a line, # starts a comment.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${po_dir}/LINGUAS)
  file(STRINGS ${po_dir}/LINGUAS lines)
  set(po_files)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(REGEX MATCHALL "[^ \t]+" languages "${line}")
    foreach(lang IN LISTS languages)
      list(APPEND po_files ${po_dir}/${lang}.po)
    endforeach()
  endforeach()

  set(outputs)
  set(templates)
  foreach(p IN LISTS arg_PROGRAMS)
    set(entry org.fretlume.${p}.desktop)
    set(metainfo org.fretlume.${p}.metainfo.xml)
    add_custom_command(OUTPUT ${out}/${entry}
      COMMAND ${FRETLUME_MSGFMT} --desktop --template=${templates_dir}/${entry}.in -d ${po_dir} -o ${out}/${entry}
      DEPENDS ${templates_dir}/${entry}.in ${po_files} ${po_dir}/LINGUAS
      COMMENT "Translating ${entry}" VERBATIM)
    add_custom_command(OUTPUT ${out}/${metainfo}
      COMMAND ${FRETLUME_MSGFMT} --xml --template=${templates_dir}/${metainfo}.in -d ${po_dir} -o ${out}/${metainfo}
      DEPENDS ${templates_dir}/${metainfo}.in ${po_files} ${po_dir}/LINGUAS
      COMMENT "Translating ${metainfo}" VERBATIM)
    list(APPEND outputs ${out}/${entry} ${out}/${metainfo})
    list(APPEND templates app/desktop/${entry}.in app/desktop/${metainfo}.in)
    install(FILES ${out}/${entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${out}/${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  endforeach()

  # The template, from the English texts (paths relative to the tree, so the
  # same tree gives the same template wherever it is built). The AppStream
  # names are left out, as xgettext takes every <name> (the developer's too
  # from gettext 0.23, Debian 13's).
  set(names Fretlume FretlumeClassic "Fretlume developers")
  list(TRANSFORM names REPLACE "(.+)" "msgid \"\\1\"\nmsgstr \"\"\n\n" OUTPUT_VARIABLE names)
  list(JOIN names "" names)
  file(WRITE ${out}/names.pot "${names}")
  list(TRANSFORM templates PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE template_paths)
  add_custom_command(OUTPUT ${out}/fretlume.pot
    COMMAND ${FRETLUME_XGETTEXT} --from-code=UTF-8 ${FRETLUME_DESKTOP_KEYWORDS} --exclude-file=${out}/names.pot
      --package-name=Fretlume --package-version=${PROJECT_VERSION}
      --msgid-bugs-address=fretlume@example.org "--copyright-holder=Fretlume developers"
      -o ${out}/fretlume.pot ${templates}
    DEPENDS ${template_paths}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Extracting the desktop texts into fretlume.pot" VERBATIM)
  add_custom_target(fretlume_desktop_files ALL DEPENDS ${outputs} ${out}/fretlume.pot)
  add_custom_target(fretlume_update_pot
    COMMAND ${CMAKE_COMMAND} -E copy ${out}/fretlume.pot ${po_dir}/fretlume.pot
    DEPENDS ${out}/fretlume.pot VERBATIM)
endfunction()
