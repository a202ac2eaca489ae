# What `cmake --install` puts in place: the programs, the data they read at run time, the
# desktop entry with its icon and the result files' types, and the documentation.
# DESTDIR stages it, as a package build does.

foreach(program vrkwin vrkcal vrkauto dspburn vrk5sim vrkfs-sim vrkfm-demo)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(data ${PROJECT_SOURCE_DIR}/data)
install(FILES ${data}/vrkwin.png DESTINATION ${VRK_INSTALL_DATADIR})
install(DIRECTORY ${data}/scenarios DESTINATION ${VRK_INSTALL_DATADIR})
if(TARGET vrkwin)
  install(FILES ${data}/vrkwin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${data}/vrkwin.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${data}/vrkwin.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
  install(FILES ${data}/vrkwin-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME vrkwin.xml)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/HACKING.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc DESTINATION ${CMAKE_INSTALL_DOCDIR})
