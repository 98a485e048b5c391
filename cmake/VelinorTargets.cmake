# Common compile settings and the layer rule.
#
# Each library declares its layer with velinor_library(); velinor_check_layers()
# runs at the end of configuration and fails it when a target links a layer it
# may not see, so a wrong dependency breaks the build instead of creeping in.

set(VELINOR_LAYER_RULES
  "platform_core:"
  "platform_image:platform_core"
  "platform_print:platform_core"
  "platform_ui:platform_core,platform_image,platform_print"
  "shared:platform_core,platform_image"
  "tool_core:shared,platform_core,platform_image"
  "app_core:shared,platform_core,platform_image,platform_print"
  "app_ui:app_core,shared,platform_core,platform_image,platform_print,platform_ui"
)
set(VELINOR_LAYERS platform_core platform_image platform_print platform_ui shared tool_core app_core app_ui)
# Only these layers may see Qt.
set(VELINOR_QT_LAYERS platform_ui app_ui)

function(velinor_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(VELINOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(VELINOR_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(VELINOR_FUZZ)
    # Libraries get coverage instrumentation so the fuzzers can steer into them;
    # undefined behaviour ends the run as in the sanitizer build.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# velinor_library(NAME DIR [DIR...]) : a static library of every .cpp under the
# given folders (relative to the current source dir).
function(velinor_library name)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// layer without sources yet\n")
    list(APPEND sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  velinor_compile_options(${name})
endfunction()

function(velinor_check_layers)
  foreach(rule IN LISTS VELINOR_LAYER_RULES)
    string(REPLACE ":" ";" parts "${rule}")
    list(GET parts 0 layer)
    list(LENGTH parts n)
    set(allowed)
    if(n GREATER 1)
      string(REGEX REPLACE "^[^:]*:" "" allowed "${rule}")
      string(REPLACE "," ";" allowed "${allowed}")
    endif()
    if(NOT TARGET ${layer})
      continue()
    endif()
    get_target_property(links ${layer} LINK_LIBRARIES)
    if(NOT links)
      set(links)
    endif()
    foreach(lib IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(lib IN_LIST VELINOR_LAYERS AND NOT lib IN_LIST allowed)
        message(FATAL_ERROR "Layer rule broken: ${layer} links ${lib}; it may link only: ${allowed}")
      endif()
      if(lib MATCHES "^Qt6::" AND NOT layer IN_LIST VELINOR_QT_LAYERS)
        message(FATAL_ERROR "Layer rule broken: ${layer} links ${lib}; only ${VELINOR_QT_LAYERS} may see Qt")
      endif()
    endforeach()
  endforeach()
endfunction()
