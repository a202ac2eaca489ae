vrk_fuzz(config_file config_file.cpp DEPS results_core)
