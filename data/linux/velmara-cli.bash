# bash completion for velmara-cli

_velmara_cli()
{
    local cur prev words cword
    _init_completion || return

    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W 'db project catalogue request submit meta shrink linkcheck --version --help' -- "$cur"))
        return
    fi

    local command=${words[1]}
    case $prev in
        --db) _filedir vlr; return ;;
        --project) _filedir vlp; return ;;
        --catalogue) _filedir vlg; return ;;
        --replace-list) _filedir ini; return ;;
        --out) _filedir -d; return ;;
        --report) COMPREPLY=($(compgen -W 'html text docx' -- "$cur")); return ;;
        --backup) COMPREPLY=($(compgen -W '0 1 2' -- "$cur")); return ;;
        --action) COMPREPLY=($(compgen -W '0 1 2 3 4 5 6' -- "$cur")); return ;;
        --threads | --timeout | --engine | --backup-ext | --set) return ;;
    esac

    case $command in
        db | project | catalogue)
            if [[ $cword -eq 2 ]]; then
                COMPREPLY=($(compgen -W 'dump build' -- "$cur"))
                return
            fi
            local ext
            case $command in
                db) ext=vlr ;;
                project) ext=vlp ;;
                catalogue) ext=vlg ;;
            esac
            # build reads JSON and writes the binary file.
            if [[ ${words[2]} == build && $cword -eq 3 ]]; then
                _filedir json
            else
                _filedir "$ext"
            fi
            ;;
        request)
            COMPREPLY=($(compgen -W '--db --project --engine' -- "$cur"))
            ;;
        submit)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--db --threads --timeout --report --out --save' -- "$cur"))
            else
                _filedir vlp
            fi
            ;;
        meta)
            if [[ $cword -eq 2 ]]; then
                COMPREPLY=($(compgen -W 'read write' -- "$cur"))
            elif [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--catalogue --backup --backup-ext --active --set' -- "$cur"))
            else
                _filedir '@(htm|html|shtm|shtml)'
            fi
            ;;
        shrink)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--action --ignore-meta --bak --replace-list' -- "$cur"))
            else
                _filedir '@(htm|html|shtm|shtml)'
            fi
            ;;
        linkcheck)
            COMPREPLY=($(compgen -W '--json --log' -- "$cur"))
            ;;
    esac
} &&
    complete -F _velmara_cli velmara-cli
