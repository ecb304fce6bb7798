# The application's identity on the desktop: the id names the .desktop entry, the metainfo and
# the icon, and the window announces it (Wayland's app id) so that the desktop finds them.
set(TETHRA_APP_ID com.corvane.TethraKit)
set(TETHRA_APP_ICON_SVG ${PROJECT_SOURCE_DIR}/desktop/${TETHRA_APP_ID}.svg)

# Gives TARGET the icon as PNG resources (":/icons/SIZE.png") drawn from the one SVG at the sizes
# title bars and task bars ask for, so that Qt needs no SVG plugin, and the app id as
# TETHRA_APP_ID.
function(tethra_add_app_icon target)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/icons)
  set(pngs)
  foreach(size 16 24 32 48 64 128 256)
    set(png ${folder}/${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${TETHRA_APP_ICON_SVG}
      DEPENDS ${TETHRA_APP_ICON_SVG}
      VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  qt_add_resources(${target} app_icon PREFIX /icons BASE ${folder} FILES ${pngs})
  target_compile_definitions(${target} PRIVATE TETHRA_APP_ID="${TETHRA_APP_ID}")
endfunction()
