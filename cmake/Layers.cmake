# Which folders each layer's code may include, kept by the build rather than by review.
#
# Every layer gets an include root of its own under the build tree: a folder that holds links to
# the source folders it may include and to no others. A backend sees only platform/, clock/ sees
# platform/ and itself, and so on up to form/; a file that includes a folder its layer does not
# see fails to compile.
set(XIAOSHI_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
cmake_path(NORMAL_PATH XIAOSHI_SOURCE_ROOT)
set(XIAOSHI_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)

# xiaoshi_include_root(<layer> <folder>...): makes the layer's root, holding just those folders,
# and names it in XIAOSHI_INCLUDE_ROOT_<layer>.
function(xiaoshi_include_root layer)
  set(root ${XIAOSHI_INCLUDE_ROOTS}/${layer})
  # Made anew each time, so a folder taken off the list is gone from the root too.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    file(CREATE_LINK ${XIAOSHI_SOURCE_ROOT}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  set(XIAOSHI_INCLUDE_ROOT_${layer} ${root} PARENT_SCOPE)
endfunction()

# From the bottom up; each layer sees the ones below it that it builds on.
xiaoshi_include_root(seam platform)
xiaoshi_include_root(clock platform clock)
xiaoshi_include_root(net platform clock net)
xiaoshi_include_root(window platform window)
xiaoshi_include_root(form platform clock net window form)
