# The core stays plain functions: none of its files includes a front end's
# header, nor a header for threads, clocks, streams or files. Run with
# -DCORE_DIR=<src/core>; fails naming every offending line.
file(GLOB_RECURSE sources "${CORE_DIR}/*.h" "${CORE_DIR}/*.cpp")
set(found "")
foreach(source ${sources})
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
        if(line MATCHES "\"(cli|console|dialogue|simulation|web)/"
           OR line MATCHES "<(thread|mutex|shared_mutex|condition_variable|future|atomic|chrono|fstream|iostream|filesystem|stop_token|semaphore)>")
            file(RELATIVE_PATH name "${CORE_DIR}" "${source}")
            string(APPEND found "  ${name}: ${line}\n")
        endif()
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "The core includes what belongs to a front end:\n${found}")
endif()
list(LENGTH sources count)
message(STATUS "${count} core files include no front end")
