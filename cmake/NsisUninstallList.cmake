# Writes the uninstaller's list of what the installer puts in place: a Delete for every file
# of the staged folder, then an RMDir for every folder, deepest first.
# cmake -DSTAGE=<folder> -DOUTPUT=<file.nsh> -P NsisUninstallList.cmake
file(GLOB_RECURSE files RELATIVE ${STAGE} ${STAGE}/*)
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${STAGE} ${STAGE}/*)
set(folders ${entries})
list(REMOVE_ITEM folders ${files})
list(SORT folders ORDER DESCENDING)
set(text "")
foreach(file ${files})
    string(REPLACE "/" "\\" file ${file})
    string(APPEND text "Delete \"$INSTDIR\\${file}\"\n")
endforeach()
foreach(folder ${folders})
    string(REPLACE "/" "\\" folder ${folder})
    string(APPEND text "RMDir \"$INSTDIR\\${folder}\"\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
