# The add-on exports its module entry and nothing else: each linker is told so in its own way.
# On Windows it also imports Node-API from the Node executable, through a delay-import library made
# from Node's def file (cmake/node-api/def): src/lib/node_host_windows.cpp then binds those imports
# to the program that loaded the add-on, whatever its name.
set(SONITAG_EXPORTS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/src/lib)
if(WIN32)
  set(SONITAG_EXPORT_LIST ${SONITAG_EXPORTS_DIR}/sonitag.def)
  target_sources(sonitag PRIVATE ${SONITAG_EXPORT_LIST})
  # The headers mark the Node-API functions as exported unless told that they are imported.
  target_compile_definitions(sonitag PRIVATE "NAPI_EXTERN=__declspec(dllimport)")
  if(MINGW)
    find_program(SONITAG_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
    set(SONITAG_NODE_API_DEF "${CMAKE_JS_INC}/../def/node_api.def" CACHE FILEPATH "Node-API's def file")
    set(SONITAG_NODE_IMPORT_LIB ${CMAKE_CURRENT_BINARY_DIR}/libnode_api.a)
    add_custom_command(OUTPUT ${SONITAG_NODE_IMPORT_LIB}
                       COMMAND ${SONITAG_DLLTOOL} --input-def ${SONITAG_NODE_API_DEF}
                               --output-delaylib ${SONITAG_NODE_IMPORT_LIB} --machine i386:x86-64
                       DEPENDS ${SONITAG_NODE_API_DEF}
                       COMMENT "Making the Node-API delay-import library")
    add_custom_target(sonitag_node_import_lib DEPENDS ${SONITAG_NODE_IMPORT_LIB})
    add_dependencies(sonitag sonitag_node_import_lib)
    target_link_libraries(sonitag PRIVATE ${SONITAG_NODE_IMPORT_LIB})
    # The C++ runtime, libgcc and winpthreads inside the add-on: Windows has none of their DLLs.
    target_link_options(sonitag PRIVATE -static)
  elseif(MSVC)
    # Not built or tested here: the same import library from lib.exe, delay-loaded by the linker.
    set(SONITAG_NODE_API_DEF "${CMAKE_JS_INC}/../def/node_api.def")
    set(SONITAG_NODE_IMPORT_LIB ${CMAKE_CURRENT_BINARY_DIR}/node_api.lib)
    add_custom_command(OUTPUT ${SONITAG_NODE_IMPORT_LIB}
                       COMMAND ${CMAKE_AR} /nologo /def:${SONITAG_NODE_API_DEF} /out:${SONITAG_NODE_IMPORT_LIB}
                               /machine:${CMAKE_CXX_COMPILER_ARCHITECTURE_ID}
                       DEPENDS ${SONITAG_NODE_API_DEF})
    add_custom_target(sonitag_node_import_lib DEPENDS ${SONITAG_NODE_IMPORT_LIB})
    add_dependencies(sonitag sonitag_node_import_lib)
    target_link_libraries(sonitag PRIVATE ${SONITAG_NODE_IMPORT_LIB} delayimp)
    target_link_options(sonitag PRIVATE /DELAYLOAD:NODE.EXE)
  endif()
elseif(APPLE)
  set(SONITAG_EXPORT_LIST ${SONITAG_EXPORTS_DIR}/sonitag.exp)
  target_link_options(sonitag PRIVATE "-Wl,-exported_symbols_list,${SONITAG_EXPORT_LIST}")
else()
  # Also keeps the standard library's weak symbols inside.
  set(SONITAG_EXPORT_LIST ${SONITAG_EXPORTS_DIR}/sonitag.map)
  target_link_options(sonitag PRIVATE "-Wl,--version-script=${SONITAG_EXPORT_LIST}")
endif()
set_property(TARGET sonitag APPEND PROPERTY LINK_DEPENDS ${SONITAG_EXPORT_LIST})
