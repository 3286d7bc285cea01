# orvo_warnings: the warning flags every target of ours links.
add_library(orvo_warnings INTERFACE)
target_compile_options(orvo_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wformat=2)
if(DEFINED ENV{CI})
  target_compile_options(orvo_warnings INTERFACE -Werror)
endif()
