# Fails when a source of a layer includes a header of a layer it may not know. Each layer lists
# the folders (below src/) whose headers it may include, and whether Qt's; the standard library
# and the system's headers are open to all.
#   game:      the table client's session, over the rules, the wire library and the replay file,
#              no Qt
#   transport: the frame channel, over the wire library, the replay file, the platform's stream
#              socket and Qt's core
#   profile:   the client's private-profile files, no Qt
#   ui:        the views over the table window, over the session's types and the platform; never
#              the composition root (app) or the transport
set(layers game transport profile ui)
# Headers of ours are included with quotes and name their folder; Qt's with angle brackets.
set(allowed_game "\"(game|rules|protocol/wire|protocol/replay)/")
set(allowed_transport "\"(transport|protocol/wire|protocol/replay|platform)/|<Q")
set(allowed_profile "\"(profile|protocol/wire)/")
set(allowed_ui "\"(ui|game|rules|protocol/wire|platform|profile)/|<Q")

set(failures "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/src/${layer}/*.h ${SOURCE_DIR}/src/${layer}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include [<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include ([<\"][^>\"]+).*" "\\1" header "${line}")
      # The standard library and the system's headers are open to every layer.
      if(header MATCHES "^<" AND NOT header MATCHES "^<Q")
        continue()
      endif()
      if(NOT header MATCHES "^(${allowed_${layer}})")
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
        string(APPEND failures "  ${shown}: ${header}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "headers a layer may not include:\n${failures}")
endif()
