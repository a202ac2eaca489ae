vrk_fuzz(dos_font dos_font.cpp DEPS dos_platform)
