# Install-time step: writes the desktop entry with the launcher's absolute installed path, which is
# known only now (`cmake --install --prefix` may name another prefix than the configured one), and
# installs it. Set before this runs: DORVEL_DESKTOP_IN, DORVEL_DESKTOP_OUT, DORVEL_BINDIR, DORVEL_APPSDIR.
function(dorvel_installed out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

dorvel_installed(bindir "${DORVEL_BINDIR}")
dorvel_installed(appsdir "${DORVEL_APPSDIR}")
set(launcher "${bindir}/dorvel")

# TryExec is a plain string value: only the backslash needs escaping.
string(REPLACE "\\" "\\\\" DORVEL_DESKTOP_TRYEXEC "${launcher}")
# Exec is a command line: a path with anything but the plainest characters is quoted, with ", `, $
# and \ escaped inside the quotes, % doubled, and then every backslash escaped once more because the
# value is a string.
string(REPLACE "%" "%%" exec "${launcher}")
if(NOT exec MATCHES "^[A-Za-z0-9_/.+,:@%=-]+$")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()
set(DORVEL_DESKTOP_EXEC "${exec}")

configure_file("${DORVEL_DESKTOP_IN}" "${DORVEL_DESKTOP_OUT}" @ONLY)
file(INSTALL DESTINATION "${appsdir}" TYPE FILE FILES "${DORVEL_DESKTOP_OUT}")
