# Build-time settings of the shell. Nothing here is read again at run time.

set(ORLIX_APP_HOST "app.orlix.io" CACHE STRING "Host that serves the writing panel")
set(ORLIX_SERVICE_DOMAIN "orlix.io" CACHE STRING "Apex domain of the service's hosts")
set(WEBSHELL_TEST_CERT "" CACHE FILEPATH
    "Test builds only: PEM certificate that the web view trusts for every host")

# A host name of LDH labels, lower case, at least two labels, no trailing dot.
set(_orlix_host_re "^([a-z0-9]([a-z0-9-]*[a-z0-9])?\\.)+[a-z0-9]([a-z0-9-]*[a-z0-9])?$")
foreach(_setting ORLIX_APP_HOST ORLIX_SERVICE_DOMAIN)
  string(LENGTH "${${_setting}}" _len)
  if(NOT "${${_setting}}" MATCHES "${_orlix_host_re}" OR _len GREATER 253)
    message(FATAL_ERROR
      "${_setting} must be a lower-case DNS host name such as app.orlix.io, got '${${_setting}}'")
  endif()
endforeach()

# The panel address defaults to the application host; an explicit empty value is a
# valid setting (it selects the packaged fallback page), so only "not set" takes the default.
if(DEFINED ORLIX_PANEL_URL)
  set(ORLIX_PANEL_URL_VALUE "${ORLIX_PANEL_URL}")
else()
  set(ORLIX_PANEL_URL_VALUE "https://${ORLIX_APP_HOST}/app/writing?standalone=1")
endif()
message(STATUS "Panel address: '${ORLIX_PANEL_URL_VALUE}'")

if(WEBSHELL_TEST_CERT AND NOT EXISTS "${WEBSHELL_TEST_CERT}")
  message(FATAL_ERROR "WEBSHELL_TEST_CERT names a file that does not exist: ${WEBSHELL_TEST_CERT}")
endif()

# The product's name and maker, as the configuration (desktop/src/main/shell_config.h) and the
# packages carry them; the version is the project's.
set(ORLIX_PRODUCT_NAME "Orlix-writing")
set(ORLIX_COMPANY_NAME "Orlix")
set(ORLIX_COPYRIGHT "© 2026 Orlix")
