# The house rules checked by path over the real source tree, and over small trees that each break
# one rule (so the check is seen to fail) or keep them all.
get_target_property(qv_widget_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
list(FILTER qv_widget_dirs INCLUDE REGEX "QtWidgets$")
list(GET qv_widget_dirs 0 qv_widgets_dir)

add_test(NAME test_layers COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src
         -DWIDGETS_DIR=${qv_widgets_dir} -P ${PROJECT_SOURCE_DIR}/scripts/check-layers.cmake)
# Each tree and the line its check must print (dots stand for quotes and brackets).
set(qv_layer_faults
  "widget|link/dialog.cpp: widget header .QDialog. outside the ui rooms"
  "uiheader|encode/stream.cpp: includes the UI header .app/mainform.h."
  "store|store/store.cpp: the store includes .link/link.h. from outside the store"
  "layer|editors/model.cpp: editors includes .encode/programstream.h. from the higher layer encode"
  "clean|2 files keep the layers")
foreach(case IN LISTS qv_layer_faults)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 tree)
  list(GET case 1 expected)
  add_test(NAME test_layers_${tree} COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/fixtures/${tree}
           -DWIDGETS_DIR=${qv_widgets_dir} -P ${PROJECT_SOURCE_DIR}/scripts/check-layers.cmake)
  set_tests_properties(test_layers_${tree} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
endforeach()

# The source lists checked over the real tree, and over small trees that each break one rule.
add_test(NAME test_buildlists COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src
         -P ${PROJECT_SOURCE_DIR}/scripts/check-build-lists.cmake)
set(qv_list_faults
  "foreign|editors/CMakeLists.txt: names ../app/services.cpp of another folder"
  "unlisted|store/forgotten.cpp: in no list of its folder"
  "glob|store/CMakeLists.txt: finds its files by GLOB"
  "library|link/ui/CMakeLists.txt: adds to qvcore, but this folder's files belong to qvui"
  "clean|2 folders list their own files")
foreach(case IN LISTS qv_list_faults)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 tree)
  list(GET case 1 expected)
  add_test(NAME test_buildlists_${tree} COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/lists/${tree}
           -P ${PROJECT_SOURCE_DIR}/scripts/check-build-lists.cmake)
  set_tests_properties(test_buildlists_${tree} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
endforeach()
