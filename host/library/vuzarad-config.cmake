# SPDX-License-Identifier: GPL-2.0-only
# find_package(vuzarad): libvuzarad as the imported target vuzarad::vuzarad, its
# headers (<vuzarad/vuzarad.h>, <vuzarad/scfg.h>) with it.
include(${CMAKE_CURRENT_LIST_DIR}/vuzarad-targets.cmake)
