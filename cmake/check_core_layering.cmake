# The core stays plain functions: none of its files includes a front end's
# header, nor a header for threads, clocks, streams or files. Inside it the
# layers include one way, each only itself and those below it:
#   text -> scenario -> story -> record -> search -> lesson
# (text: format, numbers, run time; scenario: the lesson's text and settings;
# story: the engine, its orders and the record it writes; record: what is made
# from a record; search: runs of a lesson that break a property; lesson:
# what the front ends call). Run with
# -DCORE_DIR=<src/core>; fails naming every offending line.
set(layers text scenario story record search lesson)
file(GLOB_RECURSE sources "${CORE_DIR}/*.h" "${CORE_DIR}/*.cpp")
set(found "")
foreach(source ${sources})
    file(RELATIVE_PATH name "${CORE_DIR}" "${source}")
    string(REGEX REPLACE "/.*" "" layer "${name}")
    list(FIND layers "${layer}" rank)
    if(rank EQUAL -1)
        string(APPEND found "  ${name}: in no layer (${layers})\n")
    endif()
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
        if(line MATCHES "\"(cli|console|dialogue|simulation|web)/"
           OR line MATCHES "<(thread|mutex|shared_mutex|condition_variable|future|atomic|chrono|fstream|iostream|filesystem|stop_token|semaphore)>")
            string(APPEND found "  ${name}: ${line}\n")
        elseif(line MATCHES "\"core/([a-z_]+)/")
            list(FIND layers "${CMAKE_MATCH_1}" included)
            if(included EQUAL -1 OR included GREATER rank)
                string(APPEND found "  ${name} (${layer}): ${line}\n")
            endif()
        endif()
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "The core includes what belongs to a front end or a layer above:\n${found}")
endif()
list(LENGTH sources count)
message(STATUS "${count} core files include no front end and no layer above their own")
