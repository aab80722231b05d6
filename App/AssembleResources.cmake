# Makes the build tree's resource folder beside the program: every source entry linked one by
# one, the autorun files in a folder of their own with the built Play.exe. The source tree is
# never written. Run with -DSOURCE=<Resources> -DDEST=<folder> -DPLAY=<built Play.exe>
# -DENTRIES=<the names of the entries of Resources>.
if(IS_SYMLINK "${DEST}")
    # Earlier builds linked the whole source folder here.
    file(REMOVE "${DEST}")
endif()
file(MAKE_DIRECTORY "${DEST}/Autorun")
foreach(entry IN LISTS ENTRIES)
    if(NOT entry STREQUAL "Autorun")
        file(CREATE_LINK "${SOURCE}/${entry}" "${DEST}/${entry}" SYMBOLIC)
    endif()
endforeach()
file(CREATE_LINK "${SOURCE}/Autorun/autorun.inf" "${DEST}/Autorun/autorun.inf" SYMBOLIC)
file(COPY_FILE "${PLAY}" "${DEST}/Autorun/Play.exe" ONLY_IF_DIFFERENT)
