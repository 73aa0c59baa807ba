# Module plumbing: a .def file becomes the module's export table, an .rc
# script becomes a .res embedded in the ELF section .rsrc.

function(quiv_module_def target def)
  message(WARNING "quiv_module_def: export tables are not built yet (${target})")
endfunction()

function(quiv_module_rc target rc)
  message(WARNING "quiv_module_rc: resources are not built yet (${target})")
endfunction()

# Marks the target as a module of the layer (LoadLibrary refuses others).
function(quiv_module_mark target)
endfunction()
