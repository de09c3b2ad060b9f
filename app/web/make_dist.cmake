# Lays out dist/ around the linked game: the page files, the service worker with a cache name
# taken from the game's own files (a new build is a new cache; an unchanged one keeps it), and
# the icons, drawn by tools/make_icons.py.
foreach(f index.html page.js style.css manifest.webmanifest)
  file(COPY ${PAGE}/${f} DESTINATION ${DIST})
endforeach()
set(hashes "")
foreach(f pitlane.js pitlane.wasm pitlane.data index.html page.js style.css)
  file(SHA256 ${DIST}/${f} h)
  string(APPEND hashes ${h})
endforeach()
string(SHA256 build_id "${hashes}")
string(SUBSTRING ${build_id} 0 16 PITLANE_BUILD_ID)
configure_file(${PAGE}/sw.js.in ${DIST}/sw.js @ONLY)
# Drawing takes a while in plain Python: only when the drawing changed.
set(icon ${DIST}/icons/icon-maskable-512.png)
if(NOT EXISTS ${icon} OR ${TOOLS}/make_icons.py IS_NEWER_THAN ${icon})
  execute_process(COMMAND python3 ${TOOLS}/make_icons.py ${DIST}/icons RESULT_VARIABLE icons_result)
  if(NOT icons_result EQUAL 0)
    message(FATAL_ERROR "drawing the icons failed")
  endif()
endif()
