# What is installed and how it is packaged: the man pages, compressed with
# gzip where it is there; the programs, completions and documents; the
# reader with its headers, CMake package and pkg-config file; the DEBs'
# copyright file, changelogs and lintian overrides; the Windows ZIP with its
# HTML manuals; and the CPack settings of the DEB, TGZ and ZIP packages.
# Included by the top-level CMakeLists.txt once the targets are there.

# Installed: on POSIX systems the two programs with their man pages and
# bash completions (package d88cut), the reader as a library with its
# headers, a CMake package (d88::d88) and a pkg-config file (libd88-dev),
# and the documents; on Windows what a Windows user runs and reads (below).
# The test-support programs stay in the build tree.
# The pages in English, and in Japanese under man/ja.
foreach(page d88cut d88info)
  configure_file(man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  configure_file(man/ja/${page}.1.in ${CMAKE_BINARY_DIR}/man/ja/${page}.1 @ONLY)
endforeach()
if(BUILD_SHARED_LIBS)
  # The programs find the shared reader beside them, wherever it is put.
  set_target_properties(d88cut d88info PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
endif()
# The address of the packages' maintainer: the Maintainer of the DEBs, the
# contact of their copyright file and the signer of their changelog.
set(D88_MAINTAINER "the d88cut authors <d88cut@example.org>" CACHE STRING
    "Maintainer of the packages, as \"name <address>\"")

if(WIN32)
  # The ZIP for Windows users, all at the top of its folder: both programs,
  # their manuals as HTML pages rendered from the man pages (NAME.html in
  # English, NAME.ja.html in Japanese), and README.txt
  # and LICENSE.txt with CRLF line ends, as Notepad and every Windows
  # editor expect. No library, no roff and no bash completions.
  find_program(D88_MANDOC mandoc)
  find_program(D88_GROFF groff)
  set(d88_html)
  foreach(page d88cut d88info)
    if(D88_MANDOC)
      set(d88_render ${D88_MANDOC} -man -Thtml)
    elseif(D88_GROFF)
      # -K: the Japanese pages are UTF-8.
      set(d88_render ${D88_GROFF} -K utf8 -man -Thtml)
    else()
      message(WARNING "Neither mandoc nor groff found: the ZIP carries no HTML manual")
      break()
    endif()
    foreach(lang en ja)
      if(lang STREQUAL en)
        set(d88_source ${CMAKE_BINARY_DIR}/man/${page}.1)
        set(d88_page ${CMAKE_BINARY_DIR}/html/${page}.html)
      else()
        set(d88_source ${CMAKE_BINARY_DIR}/man/${lang}/${page}.1)
        set(d88_page ${CMAKE_BINARY_DIR}/html/${page}.${lang}.html)
      endif()
      add_custom_command(OUTPUT ${d88_page}
                         COMMAND ${d88_render} ${d88_source} > ${d88_page}
                         DEPENDS ${d88_source}
                         COMMENT "Rendering the manual of ${page} (${lang}) as HTML" VERBATIM)
      list(APPEND d88_html ${d88_page})
    endforeach()
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/html)
  add_custom_target(d88_html ALL DEPENDS ${d88_html})
  configure_file(cmake/windows/README.txt.in ${CMAKE_BINARY_DIR}/windows/README.txt @ONLY
                 NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${CMAKE_BINARY_DIR}/windows/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS d88cut d88info RUNTIME DESTINATION .)
  install(FILES ${CMAKE_BINARY_DIR}/windows/README.txt ${CMAKE_BINARY_DIR}/windows/LICENSE.txt
                ${d88_html} DESTINATION .)
  set(d88_dev EXCLUDE_FROM_ALL)
else()
  # Man pages compressed with gzip -9n (no name or time in the header, so
  # that a rebuild gives the same bytes), as Debian wants them.
  find_program(D88_GZIP gzip)
  # Compresses |file| that way into gz/, or gz/|ARGV2| when given, and
  # appends the .gz to the list |out|.
  function(d88_gzip file out)
    get_filename_component(name ${file} NAME)
    set(dir ${CMAKE_BINARY_DIR}/gz/${ARGV2})
    add_custom_command(OUTPUT ${dir}/${name}.gz
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                       COMMAND ${CMAKE_COMMAND} -E copy ${file} ${dir}/${name}
                       COMMAND ${D88_GZIP} -9nf ${dir}/${name}
                       DEPENDS ${file} VERBATIM)
    set(${out} ${${out}} ${dir}/${name}.gz PARENT_SCOPE)
  endfunction()
  set(d88_man)
  set(d88_man_ja)
  set(d88_gz)
  foreach(page d88cut.1 d88info.1)
    if(D88_GZIP)
      d88_gzip(${CMAKE_BINARY_DIR}/man/${page} d88_man)
      d88_gzip(${CMAKE_BINARY_DIR}/man/ja/${page} d88_man_ja ja)
    else()
      list(APPEND d88_man ${CMAKE_BINARY_DIR}/man/${page})
      list(APPEND d88_man_ja ${CMAKE_BINARY_DIR}/man/ja/${page})
    endif()
  endforeach()

  # The files the DEBs carry in place of LICENSE and CHANGELOG.md: a
  # machine-readable copyright file with the MIT licence (Debian calls it
  # Expat), the upstream changelog as changelog.gz and the packages' own
  # changelog as changelog.Debian.gz, signed on the release date.
  file(READ LICENSE d88_license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" d88_copyright "${d88_license}")
  set(d88_copyright ${CMAKE_MATCH_1})
  string(REGEX REPLACE "^.*\n(Permission is hereby)" "\\1" d88_license "${d88_license}")
  string(STRIP "${d88_license}" d88_license)
  string(REPLACE "\n\n" "\n.\n" d88_license "${d88_license}")
  string(REPLACE "\n" "\n " d88_license " ${d88_license}")
  # The day of the week of the release date (Sakamoto's method).
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" d88_date ${D88_RELEASE_DATE})
  math(EXPR d88_year "${CMAKE_MATCH_1}")
  math(EXPR d88_month "1${CMAKE_MATCH_2} - 100")
  math(EXPR d88_day "1${CMAKE_MATCH_3} - 100")
  math(EXPR d88_index "${d88_month} - 1")
  set(d88_month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  list(GET d88_month_offsets ${d88_index} d88_offset)
  set(d88_y ${d88_year})
  if(d88_month LESS 3)
    math(EXPR d88_y "${d88_y} - 1")
  endif()
  math(EXPR d88_weekday
       "(${d88_y} + ${d88_y} / 4 - ${d88_y} / 100 + ${d88_y} / 400 + ${d88_offset} + ${d88_day}) % 7")
  set(d88_weekdays Sun Mon Tue Wed Thu Fri Sat)
  list(GET d88_weekdays ${d88_weekday} d88_weekday)
  set(d88_month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET d88_month_names ${d88_index} d88_month_name)
  set(D88_RELEASE_DATE_RFC2822 "${d88_weekday}, ${d88_day} ${d88_month_name} ${d88_year} 00:00:00 +0000")
  set(D88_DEB_RELEASE 1)
  configure_file(cmake/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
  configure_file(cmake/debian/changelog.Debian.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
  configure_file(CHANGELOG.md ${CMAKE_BINARY_DIR}/debian/changelog COPYONLY)
  set(d88_debian_docs ${CMAKE_BINARY_DIR}/debian/copyright)
  if(D88_GZIP)
    foreach(log changelog changelog.Debian)
      d88_gzip(${CMAKE_BINARY_DIR}/debian/${log} d88_gz)
    endforeach()
    list(APPEND d88_debian_docs ${d88_gz})
  endif()
  add_custom_target(d88_compressed ALL DEPENDS ${d88_man} ${d88_man_ja} ${d88_gz})

  install(TARGETS d88cut d88info RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  install(FILES ${d88_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
  install(FILES ${d88_man_ja} DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 COMPONENT programs)
  install(FILES completions/d88cut completions/d88info
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT programs)
  install(FILES README.md README.ja.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
  # Where README.md's links lead: the JSON report with its schema, and the
  # Windows notes.
  install(FILES docs/json.md docs/d88info.schema.json docs/windows.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT programs)
  # Beside the DEBs' copyright file and changelogs, these would say the
  # same twice: a plain install and the TGZ carry them, the DEBs do not.
  install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
  # The files that only the DEBs carry: in their components, but left out
  # of a plain install and of the TGZ.
  install(FILES ${d88_debian_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs
          EXCLUDE_FROM_ALL)
  install(FILES ${d88_debian_docs} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libd88-dev
          COMPONENT dev EXCLUDE_FROM_ALL)
  # The lintian tags that the packages carry on purpose, each with its
  # reason.
  foreach(d88_package d88cut libd88-dev)
    set(d88_static_override)
    if(d88_package STREQUAL d88cut AND D88_LINKS_STATIC)
      set(d88_static_override "\
# d88cut is linked statically on purpose: its run is short, and a static
# program starts without the dynamic linker's relocations, a good part of
# that run; it uses neither NSS nor iconv, the parts of the C library that
# need dynamic loading.
d88cut: statically-linked-binary [usr/bin/d88cut]")
    endif()
    configure_file(cmake/debian/lintian-overrides.in
                   ${CMAKE_BINARY_DIR}/debian/${d88_package}.lintian-overrides @ONLY)
  endforeach()
  install(FILES ${CMAKE_BINARY_DIR}/debian/d88cut.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME d88cut
          COMPONENT programs EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_BINARY_DIR}/debian/libd88-dev.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME libd88-dev
          COMPONENT dev EXCLUDE_FROM_ALL)
endif()

# The reader for other tools (package libd88-dev): left out of a plain
# install on Windows, and so of the ZIP for Windows users;
# cmake --install --component dev installs it there.
install(TARGETS d88 EXPORT d88Targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev ${d88_dev}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT programs NAMELINK_COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(FILES d88/d88_format.h d88/d88_image.h
              ${CMAKE_CURRENT_BINARY_DIR}/include/d88/d88_version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/d88 COMPONENT dev ${d88_dev})
set(d88_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/d88)
install(EXPORT d88Targets NAMESPACE d88:: DESTINATION ${d88_cmake_dir} COMPONENT dev ${d88_dev})
include(CMakePackageConfigHelpers)
configure_package_config_file(cmake/d88Config.cmake.in ${CMAKE_BINARY_DIR}/d88Config.cmake
                              INSTALL_DESTINATION ${d88_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/d88ConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/d88Config.cmake ${CMAKE_BINARY_DIR}/d88ConfigVersion.cmake
        DESTINATION ${d88_cmake_dir} COMPONENT dev ${d88_dev})
# pkg-config finds the prefix from where the file lies, so that the files
# can be installed under any prefix.
file(RELATIVE_PATH d88_pc_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(cmake/d88.pc.in ${CMAKE_BINARY_DIR}/d88.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/d88.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev ${d88_dev})

# Packages, made in a build folder: cpack -G TGZ (the tree of a plain
# install), cpack -G DEB (two packages under /usr: d88cut and libd88-dev),
# cpack -G ZIP in the Windows build. Every program is stripped.
set(CPACK_PACKAGE_NAME d88cut)
set(CPACK_PACKAGE_VENDOR "the d88cut authors")
set(CPACK_PACKAGE_CONTACT ${D88_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CPackOptions.cmake)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${D88_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SOURCE d88cut)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME d88cut)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS bash-completion)
# The first line of each description is its synopsis (see
# cmake/CPackOptions.cmake).
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "${PROJECT_DESCRIPTION}
d88cut and d88info read D88 images, the format in which emulators of
Japanese home computers store a floppy disk track by track, each sector
with its C/H/R/N identity.

d88cut selects the first disk of an image and cuts twenty fixed files out
of it by sector address into the current directory, each replaced whole or
left as it was. d88info shows what an image holds: its disks, tracks,
sector headers and data, and every anomaly, as text or as JSON; it hands
out the bytes of a sector, a track or a disk, and tells by its exit status
whether an image is sound.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libd88-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "Reader of D88 floppy-disk image files (static library)
libd88 reads D88 images, the format in which emulators of Japanese home
computers store a floppy disk track by track: the disks of an image, their
tracks, the sector headers and the data of each sector, every offset
checked against the file.

This package holds the headers, the static library, a CMake package
(find_package(d88 CONFIG), target d88::d88) and a pkg-config file (d88).")
find_program(D88_SHLIBDEPS dpkg-shlibdeps)
if(D88_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "libc6")
endif()
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
