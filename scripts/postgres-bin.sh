# postgres_bin: the folder of the newest installed PostgreSQL server's programs (initdb, pg_ctl,
# psql); exits with a message when there is none. Sourced by the scripts that run servers.
# shellcheck shell=bash
postgres_bin() {
    local bin
    bin=$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin 2>/dev/null | sort -V | tail -n 1)
    [[ -n $bin && -x $bin/pg_ctl ]] || {
        echo "no PostgreSQL server under /usr/lib/postgresql" >&2
        exit 1
    }
    echo "$bin"
}
