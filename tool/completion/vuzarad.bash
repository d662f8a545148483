# SPDX-License-Identifier: GPL-2.0-only
# bash completion for vuzarad: commands, the tool's options, module parameters and
# item names (asked of the tool itself: vuzarad list).

_vuzarad_items()
{
    # The catalogue does not change while a shell runs: asked once.
    if [[ -z ${_vuzarad_item_names-} ]]; then
        _vuzarad_item_names=$("${1:-vuzarad}" list 2>/dev/null | cut -f2)
    fi
    printf '%s\n' "$_vuzarad_item_names"
}

_vuzarad()
{
    local cur prev words cword
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="load read get write set unset tlv-get tlv-set dump diff list describe check"
    local options="-v --verbose --strict --dtb -f --file --help --version"

    case $prev in
    --dtb)
        COMPREPLY=($(compgen -f -X '!*.dtb' -- "$cur") $(compgen -d -- "$cur"))
        return
        ;;
    -f | --file | -s)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    esac

    # The command word, if one stands before the word being completed.
    local i command=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        --dtb | -f | --file) ((i++)) ;;
        *)
            if [[ " $commands " == *" ${COMP_WORDS[i]} "* ]]; then
                command=${COMP_WORDS[i]}
                break
            fi
            ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$options" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands scfg_file= debug_level=" -- "$cur"))
            [[ $cur == scfg_file=* ]] &&
                COMPREPLY=($(compgen -P scfg_file= -f -- "${cur#scfg_file=}"))
            compopt -o nospace 2>/dev/null
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} != *= ]] && compopt +o nospace 2>/dev/null
        fi
        return
    fi

    case $command in
    check | diff)
        COMPREPLY=($(compgen -f -- "$cur"))
        ;;
    read | get | write | set | unset | describe)
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--json -s --help" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(_vuzarad_items "${COMP_WORDS[0]}")" -- "${cur#CFG_ID_}"))
        fi
        ;;
    *)
        COMPREPLY=($(compgen -W "--json --header --help" -- "$cur"))
        ;;
    esac
}
complete -F _vuzarad vuzarad
