# Manual pages made with help2man from the programs' own help, so the two cannot drift apart.
# On with -DZAVRO_MANUAL_PAGES=ON (the Debian packages); every page lands in build/man/NAME.1 and
# is installed in man1.
option(ZAVRO_MANUAL_PAGES "Make and install a manual page for every installed program (needs help2man)" OFF)

if(ZAVRO_MANUAL_PAGES)
  find_program(ZAVRO_HELP2MAN help2man REQUIRED)
  add_custom_target(manual-pages ALL)
endif()

# zavro_manual_page(NAME PROGRAM "one-line description")
# PROGRAM is a target or a file path; cmake/manual/NAME.h2m, when there is one, adds sections the
# help cannot give (help2man's --include). The program runs with nothing that could show a window
# and inside a throw-away sandbox, so printing its help touches nothing of the machine.
function(zavro_manual_page name program description)
  if(NOT ZAVRO_MANUAL_PAGES)
    return()
  endif()
  set(depends)
  if(TARGET ${program})
    set(depends ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  set(include_options)
  set(include ${PROJECT_SOURCE_DIR}/cmake/manual/${name}.h2m)
  if(EXISTS ${include})
    set(include_options --include=${include})
    list(APPEND depends ${include})
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${name}.1)
  set(sandbox ${PROJECT_BINARY_DIR}/man/${name}.sandbox)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${sandbox}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${sandbox}/home
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
            ZAVRO_ROOT=${sandbox} HOME=${sandbox}/home XDG_DATA_HOME=${sandbox}/home/.local/share
            XDG_CONFIG_HOME=${sandbox}/home/.config
            ${ZAVRO_HELP2MAN} --no-info --help-option=--help
            --version-string=${PROJECT_VERSION} --name=${description} --section=1
            --source=Ostrel --manual=ZAVRO ${include_options} --output=${page} ${program}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${sandbox}
    DEPENDS ${depends} ${program}
    VERBATIM)
  add_custom_target(manual-page-${name} DEPENDS ${page})
  add_dependencies(manual-pages manual-page-${name})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
