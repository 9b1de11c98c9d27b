# Makes the full threat-definitions package with tqte-pack, dated the day of the build (the
# product counts definitions as fresh by their date).
# -DTQTE_PACK=<program> -DSOURCE=<folder> -DVERSION=<n> -DOUTPUT=<file> -DWORK=<folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB files LIST_DIRECTORIES false ${SOURCE}/*)
foreach(file IN LISTS files)
  get_filename_component(name ${file} NAME)
  if(NOT name STREQUAL "README")
    file(COPY_FILE ${file} ${WORK}/${name})
  endif()
endforeach()
string(TIMESTAMP today "%Y-%m-%d" UTC)
execute_process(
  COMMAND ${TQTE_PACK} full --version ${VERSION} --date ${today} --out ${OUTPUT} ${WORK}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "tqte-pack could not make ${OUTPUT}")
endif()
