# Fails when a file outside data/ (the engine) speaks to SQLite itself: includes <sqlite3.h>, calls
# sqlite3_* or names an SQLite result code. Tests and benchmarks that measure or hold a file with
# a raw connection of their own are not program code and are not checked.
foreach(dir controls accounts journal reports files setup accessories dbrepair app)
    file(GLOB_RECURSE sources "${ROOT}/${dir}/*.cpp" "${ROOT}/${dir}/*.h")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" hits REGEX "sqlite3|SQLITE_")
        if(hits)
            list(GET hits 0 first)
            string(REPLACE "${ROOT}/" "" shown "${source}")
            message(SEND_ERROR "${shown} speaks to SQLite outside data/: ${first}")
        endif()
    endforeach()
endforeach()
