# SPDX-License-Identifier: MIT
# Where things go on install, and the Debian package.
include(GNUInstallDirs)

if(WIN32)
    # A portable folder: the program, its dictionary and its help side by side.
    set(TIVOR_APP_DIR ${CMAKE_INSTALL_BINDIR})
else()
    set(TIVOR_APP_DIR ${CMAKE_INSTALL_LIBEXECDIR}/tivor)
endif()

# The marker tells the program it was installed, so every user works on their own copy of
# the bundled dictionary. A portable folder is made without it.
option(TIVOR_INSTALL_MARKER "Install the marker that gives each user their own dictionary" ON)

install(TARGETS tivor RUNTIME DESTINATION ${TIVOR_APP_DIR})
# tools/access-reader installs its reader beside the program, in TIVOR_APP_DIR.
if(TIVOR_INSTALL_MARKER)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/Tivor.installed DESTINATION ${TIVOR_APP_DIR})
endif()
install(FILES ${TIVOR_BUNDLED_DICT} DESTINATION ${TIVOR_APP_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
if(TARGET tivor_help)
    install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/help.chm DESTINATION ${TIVOR_APP_DIR})
endif()

if(NOT WIN32)
    # bin/tivor and bin/tivor-makedb link to the programs in their own folder; each finds
    # its files (tivor-makedb the Access reader) through its real path.
    install(CODE "
        set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(MAKE_DIRECTORY \"\${bin}\")
        foreach(program tivor tivor-makedb)
            file(CREATE_LINK ../${TIVOR_APP_DIR}/\${program} \"\${bin}/\${program}\" SYMBOLIC)
        endforeach()
    ")
    # The manual pages and the changelog, compressed as Debian keeps them (no name or time
    # in the gzip header, so that a build gives the same bytes every time).
    find_program(TIVOR_GZIP gzip REQUIRED)
    set(docs ${CMAKE_BINARY_DIR}/docs)
    set(compressed)
    foreach(source man/tivor.1 man/tivor-makedb.1 changelog)
        get_filename_component(name ${source} NAME)
        add_custom_command(
            OUTPUT ${docs}/${name}.gz
            COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/${source} ${docs}/${name}
            COMMAND ${TIVOR_GZIP} -9nf ${docs}/${name}
            DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${source}
            VERBATIM)
        list(APPEND compressed ${docs}/${name}.gz)
    endforeach()
    add_custom_target(tivor_docs ALL DEPENDS ${compressed})
    install(FILES ${docs}/tivor.1.gz ${docs}/tivor-makedb.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tivor)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.tivor.Tivor.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.tivor.Tivor.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    foreach(size 16 32 48 256)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/tivor-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME tivor.png)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tivor)
else()
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${TIVOR_APP_DIR} RENAME LICENSE.txt)
endif()

set(CPACK_PACKAGE_NAME tivor)
set(CPACK_PACKAGE_VERSION "1.00")
set(CPACK_PACKAGE_VENDOR "Tivor developers")
set(CPACK_PACKAGE_CONTACT "Tivor developers <tivor@tivor.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal English-Indonesian dictionary")
# Lines of the extended description as Debian wants them: under 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Tivor keeps your own English-Indonesian glossary in one file: a word list"
    "that narrows on every keystroke, ignoring letter case and accents, and an"
    "editor to add words with their meanings and delete them. Every word saved is"
    "on disk before the list is filled again. Comes with the FreeDict"
    "English-Indonesian dictionary."
    ""
    "tivor-makedb makes dictionaries from dictd, CSV or tab-separated files and"
    "from the Access files of the Windows program, and writes them out as text.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
# libhunspell comes in through the library's own dependency; the dictionaries it checks the
# editor's words with are recommended: without one, that box is simply not checked.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xchm, xdg-utils, fonts-wine, hunspell-en-us, hunspell-id")
include(CPack)
