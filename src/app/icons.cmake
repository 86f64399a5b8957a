# The commands' icons, drawn for this application and built in, so toolbar and menus look the
# same whatever icon theme the desktop has (QIcon reads them through Qt's SVG icon engine).
file(GLOB command_icons CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/icons/actions/*.svg)
qt_add_resources(qvui commandicons
  PREFIX /icons
  BASE ${PROJECT_SOURCE_DIR}/data/icons
  FILES ${command_icons}
)

# The editors' own buttons (text alignment), beside the commands' drawings and in their style.
file(GLOB editor_icons CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/icons/editor/*.svg)
qt_add_resources(qvui editoricons
  PREFIX /icons
  BASE ${PROJECT_SOURCE_DIR}/data/icons
  FILES ${editor_icons}
)
