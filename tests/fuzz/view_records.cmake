vrk_fuzz(view_records view_records.cpp DEPS views_core)
