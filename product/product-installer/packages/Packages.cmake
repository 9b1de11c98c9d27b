# build/packages: the ready-to-publish folder. It holds the product package (ZAVROSetup, served
# as "Software"), the first full threat-definitions package (ThreatDef-<version>) and the
# packages.ini catalog that quorl-publish turns into the site.
#
# The product's parts come from other folders of the tree; each is packed when its target (or
# file) exists, so the package grows with the tree. Called at the end of the top-level
# configuration, when every target is known.

set(ZAVRO_PRODUCT_PACKAGE_VERSION "5.1.0" CACHE STRING "Version of the product package (Software)")
# The file name the update service serves it under (what the setup program downloads and runs).
set(ZAVRO_PRODUCT_PACKAGE_FILE "ZAVROSetup" CACHE STRING "File name of the product package in build/packages")
set(ZAVRO_THREATDEF_VERSION "100" CACHE STRING "Version of the first threat-definitions package (ThreatDef)")

function(zavro_first_existing out)
  foreach(candidate IN LISTS ARGN)
    if(EXISTS ${candidate})
      set(${out} ${candidate} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(zavro_assemble_packages)
  # This build's product code in the installer database; a new major version gets a new one.
  set(ZAVRO_PRODUCT_CODE "{5B0D3A6E-2C41-4F7E-9A51-0E8C1D7F4A21}")
  set(here ${PROJECT_SOURCE_DIR}/product/product-installer/packages)
  set(out ${PROJECT_BINARY_DIR}/packages)
  set(work ${PROJECT_BINARY_DIR}/product-package)
  set(entries "")
  set(depends product-installer product-pack)
  set(missing "")

  # Programs and libraries: target -> place below INSTALLDIR.
  foreach(pair "tqamd|tqamd" "tqam|tqam" "tqamui|tqamui" "libtqte|libtqte.so"
               "IncompatiblePrograms|Definitions/libIncompatiblePrograms.so")
    string(REPLACE "|" ";" parts "${pair}")
    list(GET parts 0 target)
    list(GET parts 1 destination)
    if(TARGET ${target})
      list(APPEND entries "$<TARGET_FILE:${target}>|files/${destination}")
      list(APPEND depends ${target})
    else()
      list(APPEND missing ${target})
    endif()
  endforeach()

  # Data and system files: the first of the candidate places that exists.
  # The service's system files go with the service program and live beside its sources.
  zavro_first_existing(incompats ${PROJECT_SOURCE_DIR}/product/incompat/incompats.dat)
  set(unit "")
  set(policy "")
  if(TARGET tqamd)
    set(unit ${PROJECT_SOURCE_DIR}/product/tqamd/tqamd.service.in)
    set(policy ${PROJECT_SOURCE_DIR}/product/tqamd/com.ostrel.TQAM.conf)
  endif()
  foreach(pair "${incompats}|files/Definitions/incompats.dat" "${unit}|system/tqamd.service"
               "${policy}|system/com.ostrel.TQAM.conf")
    if(pair MATCHES "^\\|(.*)$")
      list(APPEND missing "${CMAKE_MATCH_1}")
    else()
      list(APPEND entries "${pair}")
      string(REPLACE "|" ";" parts "${pair}")
      list(GET parts 0 source)
      list(APPEND depends ${source})
    endif()
  endforeach()
  if(missing)
    message(STATUS "Product package: not yet in this tree, so not packed: ${missing}")
  endif()

  if(TARGET tqamd)
    set(ZAVRO_PRODUCT_SERVICE_LINE "service      = tqamd")
  else()
    set(ZAVRO_PRODUCT_SERVICE_LINE "")
  endif()
  configure_file(${here}/package.ini.in ${work}/package.ini @ONLY)
  list(JOIN entries "\"\n  \"" joined)
  file(GENERATE OUTPUT ${work}/entries.cmake
    CONTENT "set(ZAVRO_PAYLOAD_ENTRIES\n  \"${joined}\")\nset(PACKAGE_INI \"${work}/package.ini\")\n")

  set(outputs ${out}/${ZAVRO_PRODUCT_PACKAGE_FILE} ${out}/packages.ini)
  add_custom_command(
    OUTPUT ${out}/${ZAVRO_PRODUCT_PACKAGE_FILE}
    COMMAND ${CMAKE_COMMAND} -DENTRIES=${work}/entries.cmake -DPAYLOAD=${work}/payload -DSTRIP=${CMAKE_STRIP}
            -DPROGRAM=$<TARGET_FILE:product-installer> -DPROGRAM_COPY=${work}/product-installer
            -P ${here}/AssemblePayload.cmake
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND product-pack --program ${work}/product-installer --payload ${work}/payload --output ${out}/${ZAVRO_PRODUCT_PACKAGE_FILE}
    DEPENDS ${depends} ${work}/entries.cmake ${work}/package.ini ${here}/AssemblePayload.cmake
    COMMENT "Packing the product package build/packages/${ZAVRO_PRODUCT_PACKAGE_FILE}"
    VERBATIM)

  set(ZAVRO_THREATDEF_SECTION "")
  if(TARGET tqte-pack)
    set(defs ThreatDef-${ZAVRO_THREATDEF_VERSION})
    file(GLOB definitions CONFIGURE_DEPENDS ${here}/definitions/*)
    add_custom_command(
      OUTPUT ${out}/${defs}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
      COMMAND ${CMAKE_COMMAND} -DTQTE_PACK=$<TARGET_FILE:tqte-pack> -DSOURCE=${here}/definitions
              -DVERSION=${ZAVRO_THREATDEF_VERSION} -DOUTPUT=${out}/${defs} -DWORK=${work}/definitions
              -P ${here}/MakeDefinitions.cmake
      DEPENDS tqte-pack ${definitions} ${here}/MakeDefinitions.cmake
      COMMENT "Making the first threat definitions build/packages/${defs}"
      VERBATIM)
    list(APPEND outputs ${out}/${defs})
    string(CONCAT ZAVRO_THREATDEF_SECTION
      "\n[${defs}]\nproduct      = 411\npackage      = ThreatDef\nversion      = ${ZAVRO_THREATDEF_VERSION}\n"
      "min-version  = 0\nkind         = full\n")
  endif()
  # The key pair the site is signed with: the compiled-in public key and, when it lies beside it
  # (the development key), its secret half for quorl-publish build --sign-key.
  if(ZAVRO_UPDATE_PUBLIC_KEY_FILE)
    configure_file(${ZAVRO_UPDATE_PUBLIC_KEY_FILE} ${out}/publisher.pub COPYONLY)
    string(REGEX REPLACE "\\.pub$" ".key" secret ${ZAVRO_UPDATE_PUBLIC_KEY_FILE})
    if(NOT secret STREQUAL ZAVRO_UPDATE_PUBLIC_KEY_FILE AND EXISTS ${secret})
      file(COPY_FILE ${secret} ${out}/publisher.key)
      file(CHMOD ${out}/publisher.key PERMISSIONS OWNER_READ OWNER_WRITE)
    endif()
  endif()
  configure_file(${here}/packages.ini.in ${out}/packages.ini @ONLY)

  add_custom_target(zavro-packages ALL DEPENDS ${outputs})
endfunction()
