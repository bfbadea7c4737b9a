# Renders the manual page as plain text with CR LF line ends, for the Windows
# zip: cmake -DPAGE=... -DTEXT=... -DRENDERER=mandoc|groff -DCOL=col -P render-manual.cmake
get_filename_component(renderer_name ${RENDERER} NAME_WE)
if(renderer_name STREQUAL "groff")
  set(render ${RENDERER} -man -Tascii -P-c ${PAGE})
else()
  set(render ${RENDERER} -Tascii ${PAGE})
endif()

execute_process(
  COMMAND ${render}
  COMMAND ${COL} -bx
  OUTPUT_VARIABLE text
  RESULTS_VARIABLE results)
foreach(result IN LISTS results)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "rendering ${PAGE} failed: ${results}")
  endif()
endforeach()

string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
