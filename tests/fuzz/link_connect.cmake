vrk_fuzz(link_connect link_connect.cpp DEPS link)
