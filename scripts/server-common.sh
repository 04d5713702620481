# What the server scripts (pg-server, pg-standby, pg-cluster, mariadb-server, galera-cluster)
# share; each sources it first thing, after setting
#   server_name    the name its messages start with ("pg-server")
#   server_usage   the arguments its usage line shows
#   server_user    the system user its servers run as (postgres, mysql)
# It sets strict mode, `here` (the scripts' folder), `command` (the first argument) and `dir`
# (the second, made absolute), and defines usage, log, absolute, as_server and postgres_bin
# (postgres-bin.sh).
# shellcheck shell=bash
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

usage() {
    echo "usage: $0 ${server_usage:?}" >&2
    exit 2
}

log() { echo "${server_name:?}: $*" >&2; }

absolute() {
    if [[ $1 == /* ]]; then
        echo "$1"
    else
        echo "$(pwd)/$1"
    fi
}

# A command as the servers' user, from a folder it can read (the caller's may be closed to it).
as_server() { (cd / && runuser -u "${server_user:?}" -- "$@"); }

# shellcheck source=scripts/postgres-bin.sh
source "$here/postgres-bin.sh"

[[ $# -ge 2 ]] || usage
# shellcheck disable=SC2034 # the sourcing script reads them
command=$1 dir=$(absolute "$2")
