vrk_fuzz(mask_file mask_file.cpp DEPS settings_core)
