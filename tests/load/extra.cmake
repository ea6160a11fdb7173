# The download tests run their own HTTP server on the loopback address.
target_link_libraries(load_tests PRIVATE ws2_32)
