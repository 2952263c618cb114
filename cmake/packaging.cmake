# What `cmake --install` puts where, and the packages CPack makes of it: a
# Debian package of the Linux build and a zip archive of the Windows build.
# The version is the project's. playground.html, the lesson's editor beside its
# replay in one file, goes beside the README when the build makes it
# (QVARO_BUILD_WEB; the release and windows-x64 presets require it).

include(GNUInstallDirs)

if(WIN32)
    # The archive is unpacked into one folder: the program and its documents side by side.
    install(TARGETS qvaro RUNTIME DESTINATION .)
else()
    install(TARGETS qvaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# playground.html is made by its own target (or by another build, QVARO_PLAYGROUND_PAGE): an
# install after building only some targets installs what is there and says what it left out.
function(qvaro_install_playground_page destination)
    if(NOT qvaro_playground_page)
        return()
    endif()
    install(FILES ${qvaro_playground_page} DESTINATION ${destination} OPTIONAL)
    install(CODE "if(NOT EXISTS \"${qvaro_playground_page}\")
    message(STATUS \"Not installed: playground.html, which this build has not made \"
                   \"(build the target qvaro_playground, or everything, to install it)\")
endif()")
endfunction()

set(qvaro_examples_dir ${PROJECT_SOURCE_DIR}/examples)
# The README's pictures and the documents it links to (the teacher's guide),
# beside it under docs/ as its links expect.
file(GLOB qvaro_pictures ${PROJECT_SOURCE_DIR}/docs/*.png ${PROJECT_SOURCE_DIR}/docs/*.svg
     ${PROJECT_SOURCE_DIR}/docs/*.md)
if(WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
    qvaro_install_playground_page(.)
    install(FILES ${qvaro_pictures} DESTINATION docs)
    if(EXISTS ${qvaro_examples_dir})
        install(DIRECTORY ${qvaro_examples_dir}/ DESTINATION examples)
    endif()
else()
    install(FILES ${PROJECT_SOURCE_DIR}/docs/qvaro.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
    qvaro_install_playground_page(${CMAKE_INSTALL_DOCDIR})
    install(FILES ${qvaro_pictures} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
    # Debian keeps the licence as the package's copyright file.
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
            RENAME copyright)
    if(EXISTS ${qvaro_examples_dir})
        install(DIRECTORY ${qvaro_examples_dir}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
    endif()
endif()

set(CPACK_PACKAGE_NAME qvaro)
set(CPACK_PACKAGE_VENDOR "the Q-VARO visualizer authors")
set(CPACK_PACKAGE_CONTACT "the Q-VARO visualizer authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Console visualizer of ordered message delivery through a sequencer")
set(CPACK_PACKAGE_DESCRIPTION
    "A teaching tool: a person types a short scenario of messages, a sequencer numbers them, links deliver copies to users after delays, and each user displays them in sequence order, holding early arrivals back. Every event is shown live on a board in the terminal.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)

# qvaro_VERSION_amd64.deb, with the shared libraries it needs found by
# dpkg-shlibdeps rather than typed in.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(WIN32)
    # qvaro-VERSION-win64.zip, unpacking into a folder of the same name.
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
    set(CPACK_PACKAGE_FILE_NAME qvaro-${PROJECT_VERSION}-win64)
else()
    set(CPACK_GENERATOR DEB)
endif()

include(CPack)
