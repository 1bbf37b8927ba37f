# Installation into the usual layout under CMAKE_INSTALL_PREFIX, and the
# Debian package built from it by CPack. The installed program finds its data
# in ../share/velmara and its private libraries in a folder of its own below lib.
include(GNUInstallDirs)

set(VELMARA_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/velmara)
# Private libraries are the program's own, in a folder of their own. Below the
# multiarch folder, as Debian keeps them: a library directly below /usr/lib
# would make the package call ldconfig at every installation.
if(CMAKE_LIBRARY_ARCHITECTURE)
    set(VELMARA_LIBRARY_DESTINATION lib/${CMAKE_LIBRARY_ARCHITECTURE}/velmara)
else()
    set(VELMARA_LIBRARY_DESTINATION lib/velmara)
endif()
foreach(target velmara_core velnav)
    if(TARGET ${target})
        target_compile_definitions(${target} PRIVATE VELMARA_PRIVATE_LIBRARY_DIR="${VELMARA_LIBRARY_DESTINATION}")
    endif()
endforeach()
set(VELMARA_LINUX_DIR ${CMAKE_SOURCE_DIR}/data/linux)
set(VELMARA_GENERATED_DIR ${CMAKE_BINARY_DIR}/linux)

set_target_properties(velmara velmara-cli PROPERTIES INSTALL_RPATH "$ORIGIN/../${VELMARA_LIBRARY_DESTINATION}")
install(TARGETS velmara velmara-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The companion browser library (target velnav) and the plug-ins (sound,
# editor, printing) are loaded at run time from Folders::privateLibraryFolder();
# they land beside the core and GUI libraries when those are built shared.
foreach(library velnav velmara_sound velmara_editor velmara_print velmara_core velmara_gui)
    if(TARGET ${library})
        get_target_property(type ${library} TYPE)
        if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
            install(TARGETS ${library} LIBRARY DESTINATION ${VELMARA_LIBRARY_DESTINATION} NAMELINK_SKIP)
        endif()
    endif()
endforeach()

# The shipped data, read-only. The help pages are compiled into the program.
install(FILES ${CMAKE_BINARY_DIR}/bin/Velmara.vlr ${CMAKE_BINARY_DIR}/bin/Velmara.vlg ${CMAKE_BINARY_DIR}/bin/Velmara.ini
    ${CMAKE_BINARY_DIR}/bin/Browser.ini
    DESTINATION ${VELMARA_DATA_DESTINATION})
file(GLOB VELMARA_SOUNDS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/sounds/*.wav)
if(VELMARA_SOUNDS)
    install(FILES ${VELMARA_SOUNDS} DESTINATION ${VELMARA_DATA_DESTINATION}/sounds)
endif()

# Desktop integration: menu entry, project file type, icons, AppStream data.
install(FILES ${VELMARA_LINUX_DIR}/velmara.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELMARA_LINUX_DIR}/velmara-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
    RENAME velmara.xml)
foreach(size 48 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/data/icons/velmara-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME velmara.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/velmara.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${VELMARA_LINUX_DIR}/velmara-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME velmara-cli)

# Texts that carry the version and the release date, compressed where Debian wants them so.
execute_process(COMMAND date -u -R -d ${VELMARA_RELEASE_DATE}
    OUTPUT_VARIABLE VELMARA_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${VELMARA_LINUX_DIR}/velmara.metainfo.xml.in ${VELMARA_GENERATED_DIR}/velmara.metainfo.xml @ONLY)
install(FILES ${VELMARA_GENERATED_DIR}/velmara.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(VELMARA_COMPRESSED "")
foreach(text velmara.1 velmara-cli.1 changelog)
    configure_file(${VELMARA_LINUX_DIR}/${text}.in ${VELMARA_GENERATED_DIR}/${text} @ONLY)
    add_custom_command(OUTPUT ${VELMARA_GENERATED_DIR}/${text}.gz
        COMMAND gzip -9 -n -c ${VELMARA_GENERATED_DIR}/${text} > ${VELMARA_GENERATED_DIR}/${text}.gz
        DEPENDS ${VELMARA_GENERATED_DIR}/${text})
    list(APPEND VELMARA_COMPRESSED ${VELMARA_GENERATED_DIR}/${text}.gz)
endforeach()
add_custom_target(install_texts ALL DEPENDS ${VELMARA_COMPRESSED})
install(FILES ${VELMARA_GENERATED_DIR}/velmara.1.gz ${VELMARA_GENERATED_DIR}/velmara-cli.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# A package without a Debian revision is a native one: its changelog is plain "changelog.gz".
install(FILES ${VELMARA_GENERATED_DIR}/changelog.gz ${VELMARA_LINUX_DIR}/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmara)

# The Debian package: velmara_<version>_amd64.deb, its dependencies computed
# from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Velmara)
set(CPACK_PACKAGE_CONTACT "Velmara <support@velmara.de>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "submit a web site to search engines and edit its META tags")
# Debian wants the long description in lines of less than 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Velmara is a desktop program (German user interface) for the owner of a\n"
    "web site who wants the site listed by search engines and web directories.\n"
    "It submits the site automatically or with filled-in forms, edits the META\n"
    "tags of its pages locally or over FTP, runs submissions on a schedule,\n"
    "checks links and compresses HTML files. velmara-cli offers the same core\n"
    "on the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.velmara.de/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Qt's platform plug-ins and its German texts are loaded at run time, unseen
# by the dependency scan; so are the C libraries opened on first use
# (common/LazyLibrary.h).
string(CONCAT CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, "
    "libcurl4 (>= 7.85.0), libzip4 (>= 1.7.0), libsodium23 (>= 1.0.18), libgumbo1 (>= 0.10.1), "
    "libgmime-3.0-0 (>= 3.2.0)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
