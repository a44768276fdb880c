# orx_forbid_ffmpeg_headers(<folder>)
#
# Makes every include of an FFmpeg header fail to compile for the targets that
# search <folder> first. FFmpeg's headers live in a folder the compiler
# searches anyway (/usr/include/<arch>), so leaving FFmpeg out of a target's
# include directories is not enough: each header gets a stand-in of the same
# name in <folder> that stops the build with an #error.
function(orx_forbid_ffmpeg_headers folder)
  set(roots ${FFMPEG_INCLUDE_DIRS} /usr/include /usr/local/include)
  if(CMAKE_LIBRARY_ARCHITECTURE)
    list(APPEND roots /usr/include/${CMAKE_LIBRARY_ARCHITECTURE})
  endif()
  list(REMOVE_DUPLICATES roots)
  set(libraries libavcodec libavdevice libavfilter libavformat libavutil libpostproc
                libswresample libswscale)
  set(count 0)
  foreach(root IN LISTS roots)
    foreach(library IN LISTS libraries)
      if(NOT IS_DIRECTORY ${root}/${library})
        continue()
      endif()
      file(GLOB_RECURSE headers RELATIVE ${root} ${root}/${library}/*.h)
      foreach(header IN LISTS headers)
        set(standin ${folder}/${header})
        if(NOT EXISTS ${standin})
          file(WRITE ${standin}
            "#error \"modules/ ask framesrc or reelview about files, never FFmpeg: <${header}>\"\n")
        endif()
        math(EXPR count "${count} + 1")
      endforeach()
    endforeach()
  endforeach()
  if(count EQUAL 0)
    message(WARNING "orx_forbid_ffmpeg_headers: no FFmpeg headers found to stand in for")
  endif()
endfunction()
