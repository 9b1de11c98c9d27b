# The library's sources, shared with the fuzzing build (fuzz/), which compiles its own
# instrumented copy.
set(ZAVRO_LMX_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ZAVRO_LMX_SOURCES
  ${ZAVRO_LMX_DIR}/BindingErrorCodes.cpp
  ${ZAVRO_LMX_DIR}/BindingLastError.cpp
  ${ZAVRO_LMX_DIR}/Marshal.cpp
  ${ZAVRO_LMX_DIR}/Serialization.cpp
  ${ZAVRO_LMX_DIR}/Unmarshal.cpp
  ${ZAVRO_LMX_DIR}/Utf8.cpp
  ${ZAVRO_LMX_DIR}/ValueSyntax.cpp
  ${ZAVRO_LMX_DIR}/XmlReaderDtd.cpp
  ${ZAVRO_LMX_DIR}/XmlReaderInput.cpp
  ${ZAVRO_LMX_DIR}/XmlReaderMarkup.cpp
  ${ZAVRO_LMX_DIR}/XmlReaderReferences.cpp
  ${ZAVRO_LMX_DIR}/XmlWriter.cpp
  ${ZAVRO_LMX_DIR}/ServiceConfig/ServiceConfig.cpp
)
list(APPEND ZAVRO_LMX_SOURCES
  ${ZAVRO_LMX_DIR}/ScanConfig/ScanConfig.cpp
  ${ZAVRO_LMX_DIR}/SoftwareUpdateConfig/SoftwareUpdateConfig.cpp
  ${ZAVRO_LMX_DIR}/EmailAVConfig/EmailAVConfig.cpp
  ${ZAVRO_LMX_DIR}/QuorlManifest/QuorlManifest.cpp
  ${ZAVRO_LMX_DIR}/QuorlManifest/ParseQuorlManifest.cpp
)
# The little the runtime takes from the platform layer (UTF-8 encoding); the fuzzing build
# compiles it in as well.
set(ZAVRO_LMX_PLATFORM_DIR ${ZAVRO_LMX_DIR}/../platform)
set(ZAVRO_LMX_PLATFORM_SOURCES ${ZAVRO_LMX_PLATFORM_DIR}/Utf.cpp)
