vrk_fuzz(dos_link dos_link.cpp DEPS dos_lib)
