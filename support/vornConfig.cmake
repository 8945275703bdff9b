# find_package(vorn CONFIG) gives two targets that carry the include
# directory: vorn::vorn, the static archive libvorn.a, and vorn::vorn_shared,
# the shared library libvorn.so.1. Found relative to this file, so the
# installed tree may be moved.
include(${CMAKE_CURRENT_LIST_DIR}/vornTargets.cmake)
