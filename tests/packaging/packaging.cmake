# The desktop entry and the AppStream metadata as the desktop's own validators read them.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(APPSTREAMCLI appstreamcli REQUIRED)
add_test(NAME test_desktopentry COMMAND ${DESKTOP_FILE_VALIDATE} ${PROJECT_SOURCE_DIR}/data/org.quorvex.Quorvex.desktop)
add_test(NAME test_appstream
         COMMAND ${APPSTREAMCLI} validate --no-net ${PROJECT_SOURCE_DIR}/data/org.quorvex.Quorvex.metainfo.xml)
