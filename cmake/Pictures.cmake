# The program's pictures, from the one table toolkit/window/paint/picture_table.inc
# (a line per id: "theme:<icon>" or "drawn:<tool>").
# Theme pictures are the Adwaita icons that GTK installs (full colour, so that
# they show on the dark bars), copied into the "png" folder of the resources
# with the theme's licence note; an icon that is not installed fails the
# configuration, since the picture test would fail on it anyway. Drawn pictures
# are listed per tool for the build rules in CMakeLists.txt.
set(KLANGOR_PICTURE_TABLE ${CMAKE_SOURCE_DIR}/toolkit/window/paint/picture_table.inc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KLANGOR_PICTURE_TABLE})
set(KLANGOR_PNG_DIR ${CMAKE_BINARY_DIR}/resources/png)
file(STRINGS ${KLANGOR_PICTURE_TABLE} KLANGOR_PICTURE_LINES REGEX "^PICTURE\\(")

# Sets out_var to the png files the table gives to the drawing tool.
function(klangor_drawn_pictures tool out_var)
  set(files)
  foreach(line ${KLANGOR_PICTURE_LINES})
    if(line MATCHES "^PICTURE\\(([0-9]+), \"drawn:${tool}\"\\)")
      list(APPEND files ${KLANGOR_PNG_DIR}/${CMAKE_MATCH_1}.png)
    endif()
  endforeach()
  if(NOT files)
    message(FATAL_ERROR "picture table: no picture drawn by ${tool}")
  endif()
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

# Copies the theme pictures; call once the klangor target exists.
function(klangor_theme_pictures)
  set(outputs)
  foreach(line ${KLANGOR_PICTURE_LINES})
    if(line MATCHES "^PICTURE\\(([0-9]+), \"theme:([a-z0-9-]+)\"\\)")
      set(id ${CMAKE_MATCH_1})
      set(name ${CMAKE_MATCH_2})
      set(dir /usr/share/icons/Adwaita/24x24)
      file(GLOB found ${dir}/legacy/${name}.png ${dir}/*/${name}.png)
      if(NOT found)
        message(FATAL_ERROR "picture ${id}: the icon ${name} is not in ${dir} (adwaita-icon-theme)")
      endif()
      list(GET found 0 source)
      add_custom_command(OUTPUT ${KLANGOR_PNG_DIR}/${id}.png
                         COMMAND ${CMAKE_COMMAND} -E make_directory ${KLANGOR_PNG_DIR}
                         COMMAND ${CMAKE_COMMAND} -E copy ${source} ${KLANGOR_PNG_DIR}/${id}.png
                         DEPENDS ${source} VERBATIM)
      list(APPEND outputs ${KLANGOR_PNG_DIR}/${id}.png)
    elseif(NOT line MATCHES "^PICTURE\\(([0-9]+), \"drawn:[a-z_]+\"\\)")
      message(FATAL_ERROR "picture table: cannot read '${line}'")
    endif()
  endforeach()
  set(licence /usr/share/doc/adwaita-icon-theme/copyright)
  if(EXISTS ${licence})
    add_custom_command(OUTPUT ${KLANGOR_PNG_DIR}/ADWAITA-ICONS-LICENCE.txt
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${KLANGOR_PNG_DIR}
                       COMMAND ${CMAKE_COMMAND} -E copy ${licence} ${KLANGOR_PNG_DIR}/ADWAITA-ICONS-LICENCE.txt
                       DEPENDS ${licence} VERBATIM)
    list(APPEND outputs ${KLANGOR_PNG_DIR}/ADWAITA-ICONS-LICENCE.txt)
  endif()
  add_custom_target(theme_pictures ALL DEPENDS ${outputs})
  add_dependencies(klangor theme_pictures)
  foreach(tests toolkit_tests toolkit_gui_tests editor_tests editor_gui_tests effects_gui_tests app_tests
                app_gui_tests)
    if(TARGET ${tests})
      add_dependencies(${tests} theme_pictures) # the tests draw the bars' and buttons' pictures
    endif()
  endforeach()
endfunction()
