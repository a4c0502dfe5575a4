# Which folders each layer's code may include, kept by the build rather than by review.
#
# Every layer gets an include root of its own under the build tree: a folder that holds links to
# the source folders it may include and to no others. The seam (platform/) sees itself; clock/
# sees the seam and itself, and so on up to form/. Each backend sees the seam, itself and, for a
# GUI host, the rules the hosts share; an entry point sees the core and its own platform's
# backends. A file that includes a folder its layer does not see fails to compile, and
# tools/check-includes refuses the one way round it, an include that climbs out with "..".
set(XIAOSHI_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
cmake_path(NORMAL_PATH XIAOSHI_SOURCE_ROOT)
set(XIAOSHI_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)

# xiaoshi_include_root(<layer> <folder>...): makes the layer's root, holding just those folders
# (each at its own path, so backends/qt is seen as backends/qt), and names it in
# XIAOSHI_INCLUDE_ROOT_<layer>.
function(xiaoshi_include_root layer)
  set(root ${XIAOSHI_INCLUDE_ROOTS}/${layer})
  # Made anew each time, so a folder taken off the list is gone from the root too.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    cmake_path(GET folder PARENT_PATH parent)
    if(parent)
      file(MAKE_DIRECTORY ${root}/${parent})
    endif()
    file(CREATE_LINK ${XIAOSHI_SOURCE_ROOT}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  set(XIAOSHI_INCLUDE_ROOT_${layer} ${root} PARENT_SCOPE)
endfunction()

# The core, from the bottom up; each layer sees the ones below it that it builds on.
set(core_folders platform clock net window form)
xiaoshi_include_root(seam platform)
xiaoshi_include_root(clock platform clock)
xiaoshi_include_root(net platform clock net)
xiaoshi_include_root(window platform window)
xiaoshi_include_root(form ${core_folders})

# The backends: the seam and their own folder; the GUI hosts the rules they share as well.
xiaoshi_include_root(host_support platform backends/host_support)
foreach(backend fake linux qt_network)
  xiaoshi_include_root(backend_${backend} platform backends/${backend})
endforeach()
foreach(backend qt win32)
  xiaoshi_include_root(backend_${backend} platform backends/host_support backends/${backend})
endforeach()

# The entry points: the core, their platform's backends and their own folder.
xiaoshi_include_root(app_linux ${core_folders} backends/host_support backends/qt
                     backends/qt_network backends/linux app/linux)
xiaoshi_include_root(app_win32 ${core_folders} backends/host_support backends/win32 app/win32)
unset(core_folders)

# Every build first checks that no include climbs round the roots with "..".
add_custom_target(xiaoshi_includes_checked ALL
                  COMMAND ${XIAOSHI_SOURCE_ROOT}/tools/check-includes ${XIAOSHI_SOURCE_ROOT}
                  COMMENT "Checking that no include climbs out of its folder" VERBATIM)

# xiaoshi_layer(<target> <root>): the target, and whatever builds on it, sees the folders of
# that root; it compiles only once the includes are checked.
function(xiaoshi_layer target root)
  target_include_directories(${target} PUBLIC ${XIAOSHI_INCLUDE_ROOT_${root}})
  add_dependencies(${target} xiaoshi_includes_checked)
endfunction()
