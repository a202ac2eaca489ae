vrk_fuzz(boot_image boot_image.cpp DEPS dspburn_core)
