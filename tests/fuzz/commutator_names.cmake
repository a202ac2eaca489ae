vrk_fuzz(commutator_names commutator_names.cpp DEPS mainwin_core)
