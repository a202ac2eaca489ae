vrk_fuzz(platform_text platform_text.cpp DEPS platform)
