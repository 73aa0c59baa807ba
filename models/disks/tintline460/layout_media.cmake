# Lays out a disk set for Glue (cmake -P):
#   MEDIA          the disk set's folder, made afresh
#   GLUE_FILES     name=path|... for Glue's folder
#   PLUGIN_FOLDER  the plug-ins' folder below Glue's (util\<product 8.3>)
#   PLUGIN_FILES   name=path|...; an empty path leaves the plug-in out
#   DRIVER_FILES   name=path|... for every OS folder; an empty path (a
#                  deliverable not built yet) gives a placeholder file
#   LANGUAGE       the language folder
#   PORT_FILES_NT, PORT_FILES_9X  name=path|... of the port drivers for the
#                  NT folders and for the Windows 9x folder
#   INF_NT, INF_9X the INF of the NT folders and of the Windows 9x folder

function(copy_pairs pairs folder placeholders)
  string(REPLACE "|" ";" pairs "${pairs}")
  foreach(pair IN LISTS pairs)
    string(FIND "${pair}" "=" at)
    string(SUBSTRING "${pair}" 0 ${at} name)
    math(EXPR from "${at} + 1")
    string(SUBSTRING "${pair}" ${from} -1 path)
    if(path)
      file(MAKE_DIRECTORY ${folder})
      file(COPY_FILE ${path} ${folder}/${name} ONLY_IF_DIFFERENT)
    elseif(placeholders)
      file(MAKE_DIRECTORY ${folder})
      file(WRITE ${folder}/${name} "placeholder: ${name} is not built yet\n")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${MEDIA})
copy_pairs("${GLUE_FILES}" ${MEDIA} FALSE)
# util\ holds Glue's support DLLs, which npsdlib is pointed at on
# Windows 95, and the plug-in folders: it is there even while no plug-in
# is built.
file(MAKE_DIRECTORY ${MEDIA}/util ${MEDIA}/${PLUGIN_FOLDER})
copy_pairs("${PLUGIN_FILES}" ${MEDIA}/${PLUGIN_FOLDER} FALSE)
foreach(os Win_2K Win_NT Win9x_ME)
  set(folder ${MEDIA}/${LANGUAGE}/drivers/${os})
  copy_pairs("${DRIVER_FILES}" ${folder} TRUE)
  if(os STREQUAL "Win9x_ME")
    copy_pairs("${PORT_FILES_9X}" ${folder} FALSE)
    file(COPY_FILE ${INF_9X} ${folder}/tl460.inf)
  else()
    copy_pairs("${PORT_FILES_NT}" ${folder} FALSE)
    file(COPY_FILE ${INF_NT} ${folder}/tl460.inf)
  endif()
endforeach()
