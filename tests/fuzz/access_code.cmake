vrk_fuzz(access_code access_code.cpp DEPS vrkcal_core)
