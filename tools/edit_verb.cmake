# cantorix edit (tools/edit_verb.cpp): the plug-in's editor in an X11 window of its own, spoken to
# through the binary interface only; and --snapshot, which draws Cantorix's own editor headless
# from the same sources (the one part of the host that links the plug-in's classes).
find_package(X11)
if(X11_FOUND AND TARGET cantorix_plugin AND TARGET cantorix_gui_png)
  add_library(cantorix_editverb STATIC ${CMAKE_CURRENT_SOURCE_DIR}/edit_verb.cpp)
  target_link_libraries(cantorix_editverb PUBLIC cantorix_hosttools cantorix_plugin cantorix_gui_png
    ${X11_LIBRARIES})
  target_include_directories(cantorix_editverb PRIVATE ${X11_INCLUDE_DIR})
  target_link_libraries(cantorix PRIVATE cantorix_editverb)
else()
  message(FATAL_ERROR "cantorix edit needs X11 (libx11-dev), libpng and the plug-in's sources")
endif()
