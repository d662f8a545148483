# SPDX-License-Identifier: GPL-2.0-only
# Makes the table of exit statuses that ends the --help's text, as help2man put it
# into the manual page PAGE, the page's EXIT STATUS section, so that the statuses are
# written once, in the tool's help.  help2man has put the table last before the next
# section, so its heading becomes the section's.
file(READ "${PAGE}" page)
string(FIND "${page}" "\nExit status:\n" heading)
if(heading EQUAL -1)
  message(FATAL_ERROR "${PAGE}: the help's \"Exit status:\" table is missing")
endif()
string(REPLACE "\nExit status:\n" "\n.SH \"EXIT STATUS\"\n" page "${page}")
file(WRITE "${PAGE}" "${page}")
